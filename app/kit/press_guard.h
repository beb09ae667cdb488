#pragma once

class QWidget;

namespace app {

// One press, one action, where a press changes what is under the pointer.

// `widget` and what it holds take no more presses, keys or touches for the rest of its life: a form or a
// page on its way out, whose second tap would save again or act on what it was leaving.
void holdInput(QWidget *widget);

// A press's partners: the clicks (or taps) that follow it at its place, each within the double-click time
// of the one before: the second press of a double click, and the third of a triple click, which X sends as
// a plain press.

// `widget` just came under the pointer because of the press that is going on (a question or a dialog a
// button opened, the drawer ☰ opened, the page below one a save closed, what a closed drawer or a tapped
// toast uncovers): it does not take that press's partners, meant for what was there. Later presses, and
// presses elsewhere, reach it as usual.
void refuseSecondPress(QWidget *widget);

// `widget` (a button that starts a save, a payment or a print and stays where it is) takes a double or
// triple click (or tap) as one press, for the rest of its life: a press that is the partner of the press
// before it is refused with its release, also where the widget did not get that one (the busy overlay
// covered it while its print ran, or it was built again since). Presses further apart, in time or place,
// reach it as usual. Not for keys that count each tap (a keypad, a stepper).
void actOncePerDoubleClick(QWidget *widget);

} // namespace app
