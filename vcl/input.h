#pragma once

namespace vcl {

// Other: a side button or any beyond the usual three, which no control answers.
enum class MouseButton { Left, Middle, Right, Other };

// One bit per button, for the set of buttons a press holds.
constexpr unsigned ButtonBit(MouseButton button) {
  return 1U << static_cast<unsigned>(button);
}

// The keys the layer gives meaning to; everything else arrives as Other.
enum class Key {
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Tab,
  F4,
  Plus,   // also the keypad's
  Minus,  // also the keypad's
  Equals,
  Zero,
  F11,
  C,
  Other
};

enum class TCursor { crDefault, crHandPoint };

// What points: a mouse hovers and is precise; a pen and a finger touch down with no hover, and a
// finger covers far more than a pixel.
enum class PointerKind { Mouse, Pen, Touch };

}  // namespace vcl
