// The start-up check: an analyser's complete start-up without the analysis, like a compiler's dry run.
//
// The executable name (without its directory) selects the product, as for the analysers: run it as ruv or duver.
// It reads the product's configuration file from the binary directory, the via files and the command line,
// validates the result like an analyser, and prints the effective option settings and the source files an analyser
// would analyse to standard output. Problems are printed to standard error as the analysers print them.
//
// Exit status: 0 after a complete start-up without errors; otherwise the return code of the
// C_ConfigurationException that ended it (10 unless the exception names one), also after -help, -settings, a missing
// source file or a renamed executable, as the analysers end their start-up in those cases; 10 after a start-up that
// went on past option errors it reported (unknown options, bad values, via files it could not read); 1 after any
// other failure.
#include <exception>
#include <iostream>
#include <string>

#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "options/C_MainSourceFiles.h"
#include "options/C_OrphanHandler.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"

namespace {

// The exit status after reported option errors: that of a configuration exception without a code of its own.
int const kReportedErrorsStatus = 10;

std::string executableName(char const* argv0) {
  std::string name = argv0 ? argv0 : "";
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = executableName(argc > 0 ? argv[0] : nullptr);
  try {
    U_BPtr<C_CmdArgs> args(new C_CmdArgs(name.c_str(), argc > 1 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0)));
    C_OrphanStringHandler sources;
    args->process(sources);
    args->validateCommandline(sources, false);
    args->assignToGlobalOptions();

    std::cout << "Current option settings:\n";
    C_CmdArgs::getGlobal().displaySettings(std::cout);
    std::cout << "Source files:\n";
    for (U_String const& word : sources) {
      QL_Filename file = QL_Filename::create(QL_String::createUTF8(word));
      C_addMainSourceFile(file);
      std::cout << "  " << file.getRelPath().getLocale8Bit() << '\n';
    }
    std::cout.flush();
    // The errors were reported as they occurred; a check that met any has not passed.
    return args->getReportedErrors() > 0 ? kReportedErrorsStatus : 0;
  } catch (C_ConfigurationException const& e) {
    std::cout.flush();
    std::cerr << e.what();
    std::cerr.flush();
    return e.getReturnCode();
  } catch (std::exception const& e) {
    std::cout.flush();
    std::cerr << "\nERROR: " << e.what() << "\n\n";
    return 1;
  }
}
