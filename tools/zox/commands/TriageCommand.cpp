// zox triage: sets the review status of fingerprints, all in one transaction, with the reason and the author kept
// in the status's history. The author defaults to the login name of the user running zox.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/StoreCommandSupport.h"
#include "commands/StoreCommands.h"
#include "store/RunReference.h"

namespace zox {
namespace {

struct TriageArguments {
  std::string db;
  std::vector<std::string> fingerprints;
  std::string status;
  std::string reason;
  std::string author;
};

// The login name: $USER, else the password database's name of the real user id, else "unknown".
std::string defaultAuthor() {
  if (char const* user = std::getenv("USER")) {
    if (*user) return user;
  }
  if (passwd const* entry = ::getpwuid(::getuid())) return entry->pw_name;
  return "unknown";
}

int runTriage(TriageArguments const& args) {
  store::TriageStatus status = store::TriageStatus::kUnreviewed;
  store::parseTriageStatus(args.status, status);  // the option's check admits only the four names
  std::string const author = args.author.empty() ? defaultAuthor() : args.author;
  try {
    for (std::string const& fingerprint : args.fingerprints) store::checkFingerprint(fingerprint);
    // A write, as zox store is: a SQLite file is created when new.
    std::unique_ptr<store::RunStore> store = openStoreForCommand(args.db, true);
    store->setTriage(args.fingerprints, status, args.reason, author);
  } catch (store::StoreError const& e) {
    complain(e.what());
    return storeErrorStatus(e);
  }
  CommandOutput output;
  std::string error;
  output.open("", error);
  output.sink() << "Set " << static_cast<long>(args.fingerprints.size())
                << (args.fingerprints.size() == 1 ? " fingerprint" : " fingerprints") << " to " << args.status
                << (store::suppressesByReview(status) ? " (suppressed by review)" : "") << '\n';
  if (!output.finish(error)) {
    complain("cannot write: " + error);
    return kExitOutput;
  }
  return 0;
}

}  // namespace

Command addTriageCommand(CLI::App& app) {
  auto args = std::make_shared<TriageArguments>();
  CLI::App* command = app.add_subcommand(
      "triage",
      "Sets the review status of diagnostics by fingerprint: false-positive and intentional ones are suppressed by "
      "review in every command given the same --db.");
  command->add_option("--db", args->db, "The run store: a SQLite file, or a postgresql:// URI")
      ->required()
      ->type_name("DB");
  command->add_option("fingerprints", args->fingerprints, "Fingerprints, as the JSON and SARIF forms show them")
      ->required()
      ->type_name("FINGERPRINT");
  command
      ->add_option("--status", args->status, "The review status: false-positive, intentional, confirmed or unreviewed")
      ->required()
      ->check(CLI::IsMember({"false-positive", "intentional", "confirmed", "unreviewed"}))
      ->type_name("STATUS");
  command->add_option("--reason", args->reason, "Why; kept with the status")->required()->type_name("TEXT");
  command->add_option("--author", args->author, "Who decided (default: the login name)")->type_name("NAME");
  return {command, [args] { return runTriage(*args); }};
}

}  // namespace zox
