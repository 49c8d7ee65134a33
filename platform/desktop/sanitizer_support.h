#pragma once
// Support for running the window under the leak checker.

namespace desktop {

// Under AddressSanitizer, keeps every shared library loaded so far in memory until the process
// ends: the GL driver the context brought in (Mesa's dri modules), libudev that SDL's controller
// support opens. They are otherwise unloaded when the window or the controller support closes, and
// the leak check at exit then finds their still-referenced globals unreferenced and reports them
// without the library's name. Does nothing in other builds.
void KeepLoadedLibraries();
// False under AddressSanitizer, whose allocator (gcc 12's and clang 14's) is not made safe across
// fork(): a child forked while another thread is inside malloc hangs at its own first allocation.
// SDL's video start can fork (D-Bus starting a session bus when there is none), so work that
// allocates on another thread must not overlap it there.
bool AllocatorSafeAcrossFork();

}  // namespace desktop
