// zox dump (see DumpCommand.h).
#include "commands/DumpCommand.h"

#include <unistd.h>

#include <memory>
#include <ostream>

#include "api/ZOX.h"
#include "output/Dump.h"
#include "output/OutputSink.h"
#include "output/SinkBuffer.h"

namespace zox {

Command addDumpCommand(CLI::App& app) {
  // The file list is shared with the run function through a shared_ptr, so it outlives this
  // function; CLI fills it when the command line is parsed.
  auto const files = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand("dump", "Prints every record of error files in readable form.");
  command->add_option("errorfiles", *files, "Error files")->required()->type_name("ERRORFILE");
  return {command, [files] { return runDump(*files); }};
}

int runDump(std::vector<std::string> const& files) {
  // The object lives for the whole loop, so the option set stays installed while every file is
  // dumped.
  VELK::ZOXAPI::ZOX zox;  // installs the option set the representations read
  OutputSink sink(STDOUT_FILENO);
  SinkBuffer buffer(sink);
  std::ostream out(&buffer);
  int status = kExitDone;
  bool first = true;
  for (std::string const& file : files) {
    // An empty line separates the files; none comes before the first.
    if (!first) out << "\n";
    first = false;
    std::string reason;
    if (!dumpErrorFile(out, file, reason)) {
      // Flushed before the complaint, so whatever was dumped of the file is written out first.
      out.flush();
      complain("cannot read error file '" + file + "': " + reason);
      status = kExitLoad;
    }
    // A write failure stops the loop, and the remaining files are not read.
    if (!sink.ok()) break;
  }
  // A lost dump is a failure, as for the report.
  out.flush();
  // A write failure overrides a load failure: status 4 is returned instead of 3.
  if (!sink.ok()) {
    complain("cannot write the dump: " + sink.error());
    return kExitOutput;
  }
  return status;
}

}  // namespace zox
