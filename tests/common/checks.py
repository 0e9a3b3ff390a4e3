"""The verdicts of one run: a failed check is counted and reported at once and the run goes on,
so one run shows every fault rather than the first."""


class Checks:
    """Every suite's checks; a suite with more to say on a failure (a screenshot, the scenario's
    line) overrides report()."""

    def __init__(self, show_passes=False):
        self.failures = []
        self.show_passes = show_passes  # a line for each check that holds as well

    def report(self, message):
        print(f"FAIL {message}", flush=True)

    def fail(self, message):
        self.failures.append(message)
        self.report(message)

    def check(self, ok, message, detail=""):
        """ok as given, so that a caller can go on only where it held; detail (what was seen)
        is shown with a failure only."""
        if not ok:
            self.fail(f"{message}: {detail}" if detail else message)
        elif self.show_passes:
            print(f"ok   {message}", flush=True)
        return ok

    def equal(self, got, want, message):
        return self.check(got == want, message, f"got {got!r}, want {want!r}")

    def status(self):
        """The exit status: 0 when every check held, 1 otherwise."""
        return 1 if self.failures else 0
