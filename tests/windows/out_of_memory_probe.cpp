// Copies a text too long for memory, as the exe copies its argument, built as the exe is and
// with its out-of-memory hooks: the run must end there, printing nothing, with status 0.
//   out_of_memory_probe allocation|length
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    return 2;
  }
  std::string text;
  if (std::strcmp(argv[1], "allocation") == 0) {
    // The string's limit is 1 GiB here, which a 32-bit process may well find free: first
    // reserve the address space in large pieces, so that no gap can hold it.
    constexpr SIZE_T kPiece = SIZE_T{64} << 20;
    while (VirtualAlloc(nullptr, kPiece, MEM_RESERVE, PAGE_NOACCESS) != nullptr) {
    }
    text.assign(text.max_size(), 'x');
  } else if (std::strcmp(argv[1], "length") == 0) {
    text.reserve(text.max_size() + 1);
  } else {
    return 2;
  }
  std::puts("the run went on");
  return 1;
}
