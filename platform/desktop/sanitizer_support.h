#pragma once
// Support for running the window under the leak checker.

namespace desktop {

// Under AddressSanitizer, keeps every shared library loaded so far in memory until the process
// ends: the GL driver the context brought in (Mesa's dri modules), libudev that SDL's controller
// support opens. They are otherwise unloaded when the window or the controller support closes, and
// the leak check at exit then finds their still-referenced globals unreferenced and reports them
// without the library's name. Does nothing in other builds.
void KeepLoadedLibraries();

}  // namespace desktop
