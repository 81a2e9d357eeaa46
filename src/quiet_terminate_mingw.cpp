// libstdc++'s default terminate handler prints the pending exception's demangled type name, and
// with it links the whole C++ demangler into the exe: a quarter of its size. The tool prints
// nothing on failure and ends with status 0 on every path. The one exception that can reach
// here is std::bad_alloc when memory is too short to copy the argument: like every other
// failure, that ends the run quietly, with the clipboard untouched.
#include <cstdlib>

namespace __gnu_cxx {  // NOLINT: the runtime's own name, replaced at link time
void __verbose_terminate_handler() { std::_Exit(0); }
}  // namespace __gnu_cxx
