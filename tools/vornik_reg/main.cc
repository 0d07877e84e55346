#include <iostream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/root_dir.h"
#include "vornik_reg/reg_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vornik::Registry registry(vornik::VornikRoot(), vornik::RegText::kUtf8);
  return vornik::RunRegTool(args, registry, std::cin, std::cout, std::cerr);
}
