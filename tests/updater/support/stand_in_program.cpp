// A small Windows program that stands for an installed velmora.exe: it runs until it is
// ended, or with "--exit N" ends at once with status N (to show a file starts at all).
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--exit") == 0) return std::atoi(argv[2]);
  ::Sleep(120000);
  return 0;
}
