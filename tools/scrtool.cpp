#include <cstdio>
int main() {
  std::fprintf(stderr, "scrtool: not yet\n");
  return 2;
}
