// Prints fuzz_script's dictionary (the words of ScriptWords.h) on standard output.
#include <iostream>

#include "fuzz/ScriptWords.h"

int main() {
  std::cout << scriptDictionary();
  return 0;
}
