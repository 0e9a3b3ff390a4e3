"""What the end-to-end, browser and Windows tests and the tools beside them share: the verdicts
(checks.py), the picture and recording files they read (images.py, sound.py), where the main
window's controls are (layout.py) and the screens rendered without a display to compare with
(screens.py).

A script finds this package by putting the tests folder first on its path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
"""
