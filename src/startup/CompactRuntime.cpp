// The C++ runtime's failure paths, made small for a GUI program that links
// the runtime in.
//
// std::terminate's default handler writes the uncaught exception's demangled
// type name to stderr before it aborts: a GUI program has no stderr to show
// it, and the demangler and printf behind it are about 75 KB. The runtime's
// std::__throw_* helpers, which its containers and strings call when they are
// misused or memory runs out, build std::logic_error and its kin on the
// runtime's copy-on-write strings: another 50 KB. These definitions take the
// place of the runtime's (the linker finds them here first), so terminate still
// ends the program with abort(), and the helpers raise an exception with the
// same text that the program's default handling shows in its error box.
//
// What changes for a caller: std::logic_error, std::out_of_range,
// std::length_error and their kin, std::bad_cast, std::bad_typeid and
// std::bad_exception from these helpers arrive as the program's Exception,
// whose what() is the runtime's text ("basic_string::substr: ...",
// "std::bad_cast"); a handler for the standard type no longer catches them, one
// for Exception or std::exception does. Running out of memory still raises
// std::bad_alloc (std::bad_array_new_length for a count beyond the address
// space), as in the runtime.
//
// Matched to the runtime of GCC 12 (libstdc++ of GCC 12.2, the MinGW-w64
// cross compilers of Debian 12), where these helpers are the members
// functexcept.o and vterminate.o of libstdc++.a. Another compiler's runtime may
// define them elsewhere or call others: scripts/check-runtime-link, run after
// every link of the program, fails when the runtime's own members are linked in.
#include "SysUtils.h"

#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

namespace {

[[noreturn]] void Raise(const char* what)
{
    throw Exception(what ? std::string(what) : std::string());
}

// The runtime's messages with their arguments put in: %s a text, %zu a size,
// %% a percent sign, which is all they use. Any other conversion ends the
// conversions: it and the rest of the format are kept as they are, since
// reading on would give each later conversion the argument meant for the one
// before it.
std::string Format(const char* format, std::va_list args)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%') {
            out += *p;
        } else if (p[1] == 's') {
            const char* text = va_arg(args, const char*);
            out += text ? text : "";
            ++p;
        } else if (p[1] == 'z' && p[2] == 'u') {
            out += std::to_string(va_arg(args, std::size_t));
            p += 2;
        } else if (p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += p;
            break;
        }
    }
    return out;
}

} // namespace

namespace std {
void __throw_bad_alloc()
{
    throw std::bad_alloc();
}
void __throw_bad_array_new_length()
{
    throw std::bad_array_new_length();
}
void __throw_bad_exception()
{
    Raise("std::bad_exception");
}
void __throw_bad_cast()
{
    Raise("std::bad_cast");
}
void __throw_bad_typeid()
{
    Raise("std::bad_typeid");
}
void __throw_logic_error(const char* what)
{
    Raise(what);
}
void __throw_domain_error(const char* what)
{
    Raise(what);
}
void __throw_invalid_argument(const char* what)
{
    Raise(what);
}
void __throw_length_error(const char* what)
{
    Raise(what);
}
void __throw_out_of_range(const char* what)
{
    Raise(what);
}
void __throw_out_of_range_fmt(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string what = Format(format, args);
    va_end(args);
    Raise(what.c_str());
}
void __throw_runtime_error(const char* what)
{
    Raise(what);
}
void __throw_range_error(const char* what)
{
    Raise(what);
}
void __throw_overflow_error(const char* what)
{
    Raise(what);
}
void __throw_underflow_error(const char* what)
{
    Raise(what);
}
} // namespace std
