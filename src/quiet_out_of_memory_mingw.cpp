// The exe is built without exceptions, so libstdc++'s string code reports memory too short to
// copy the argument through these replaceable hooks instead of throwing. The tool prints nothing
// on failure and ends with status 0 on every path: this one ends the run quietly too, with the
// clipboard untouched. Replacing them also keeps libstdc++'s exception machinery, and the
// unwinder and demangler it brings, out of the exe.
#include <cstdlib>
#include <new>

// Each replaces the runtime's own definition at link time, so each must be external.
// NOLINTBEGIN(misc-use-internal-linkage)
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    std::_Exit(0);
  }
  return memory;
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

// libstdc++ calls these where it would throw; with exceptions off they must not return. They
// are the runtime's own names, replaced at link time.
// NOLINTBEGIN(bugprone-reserved-identifier)
namespace std {
void __throw_bad_alloc() { std::_Exit(0); }
void __throw_length_error(const char* /*what*/) { std::_Exit(0); }
void __throw_logic_error(const char* /*what*/) { std::_Exit(0); }
void __throw_out_of_range_fmt(const char* /*what*/, ...) { std::_Exit(0); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier)
// NOLINTEND(misc-use-internal-linkage)
