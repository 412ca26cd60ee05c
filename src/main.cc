#include <cstdio>

int main() {
  std::fputs("boothline now playing 1.1.0\n"
             "Sends what you play in VirtualDJ to your boothline page. Leave this window open "
             "while you play.\n\n", stdout);
  std::fflush(stdout);
  return 0;
}
