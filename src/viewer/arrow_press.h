// The press state of an arrow button of the bottom bar, apart from its window: pressed with the
// left mouse button, shown pressed while the pointer stays over it, a click when released over
// it. The window holds the mouse capture while the button is down and repaints when Pressed()
// changes.
#pragma once

namespace pictara {

class TArrowPress {
 public:
  struct TRelease {
    bool click = false;    // released over the button after pressing it
    bool changed = false;  // the look changed
  };

  // The left button went down on it (a double click too). True when the look changed.
  bool Down();
  // The pointer moved; `inside` says whether it is over the button. True when the look changed.
  bool Move(bool inside);
  // The left button went up.
  TRelease Up(bool inside);
  // The capture went elsewhere (another window took it, or it was released). True when the look
  // changed.
  bool CaptureLost();

  bool Pressed() const { return pressed_; }
  bool Tracking() const { return tracking_; }

 private:
  bool Set(bool pressed);
  bool pressed_ = false;
  bool tracking_ = false;
};

}  // namespace pictara
