#pragma once
// The today's window's one way into the manager window, kept apart so the notify windows
// build before the manager window is there.
namespace nw::notify {
// Shows the manager window modally and returns when it is closed.
void showManagerModally();
// False while the program is built without the manager window.
bool managerAvailable();
}  // namespace nw::notify
