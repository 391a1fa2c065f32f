// std::terminate's default handler. The C++ runtime's own one writes the
// uncaught exception's demangled type name to stderr before it aborts; a GUI
// program has no stderr to show it, and the demangler and printf behind it are
// about 75 KB of the program. This definition takes the place of the
// runtime's (it is looked up by this name), so terminate ends the program with
// abort() as before, without the message nobody sees.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
