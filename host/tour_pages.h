#pragma once
// What tour steps share beyond the runner: leaving what a step opened over
// the main screen.
namespace zenvoro::host {

class HostRunner;

// Back to the main screen as a person would leave it: the pages pushed over
// it (the sun-shadow guide) popped, a snack bar that stays dismissed, the
// event modal closed, the AR scene left with its light back to normal.
void backToMainScreen(HostRunner& r);

} // namespace zenvoro::host
