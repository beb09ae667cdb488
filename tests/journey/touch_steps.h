#pragma once

namespace journey {

class Rig;

// The till used with a finger, through the X server: a drag moves the product grid and adds nothing; a
// pull on the dashboard runs its reload; a sideways swipe over the stock hub changes its tab. Starts on
// the sales screen and ends on the stock hub; pictures of the screen mid-pull and after the swipe stay in
// the journey's output folder.
void touchSteps(Rig &rig);

} // namespace journey
