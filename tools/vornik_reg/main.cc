/*
 * Runs vornik-reg. It takes the arguments after the program name and exits with 1 when RootProblem
 * reports the root folder unusable. Otherwise it opens the registry below that root with UTF-8
 * text and returns RunRegTool's result as the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/damaged_hive.h"
#include "platform/private_files.h"
#include "platform/registry.h"
#include "platform/root_dir.h"
#include "vornik_reg/reg_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::filesystem::path root = vornik::VornikRoot();
  if (const std::string problem = vornik::RootProblem(root); !problem.empty()) {
    std::cerr << "vornik-reg: " << problem << "\n";
    return 1;
  }
  vornik::Registry registry(root, vornik::RegText::kUtf8);
  // Reports each hive that was set aside on standard error, naming the path it was kept at.
  registry.OnHiveSetAside([](const std::filesystem::path& kept) {
    std::cerr << vornik::DamagedHiveText(kept) << "\n";
  });
  return vornik::RunRegTool(args, registry, std::cin, std::cout, std::cerr);
}
