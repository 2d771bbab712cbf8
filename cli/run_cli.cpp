#include "cli/run_cli.h"

#include <exception>

#include "backends/backend_select.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/help.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

int UsageError(std::ostream& err, const std::string& message) {
    err << message << '\n' << Tr("Aufruf:") << ' ' << kUsageLine << '\n';
    err << Tr("Mehr mit: zazodur-cli --help") << '\n';
    return kExitUsage;
}

// Checks the command and its argument count; null after writing the error.
const CliCommand* ChooseCommand(const CliOptions& options, std::ostream& err) {
    if (options.command.empty()) {
        UsageError(err, Tr("Kein Befehl angegeben."));
        return nullptr;
    }
    const CliCommand* command = FindCommand(options.command);
    if (!command) {
        UsageError(err, Tr("Unbekannter Befehl: %s", options.command));
        return nullptr;
    }
    const int count = static_cast<int>(options.args.size());
    if (count < command->minArgs || count > command->maxArgs) {
        UsageError(err, Tr("Falsche Zahl von Argumenten für %s.", options.command));
        return nullptr;
    }
    return command;
}

// The simulated bench runs in virtual time unless --realtime asks otherwise.
// Real adapters always use real time: the device needs its pauses.
int RunCommand(const CliCommand& command, const CliOptions& options, std::ostream& out,
               std::ostream& err) {
    VirtualClock virtualClock;
    SystemClock systemClock;
    const bool virtualTime = options.backend.simulate && !options.realtime;
    Clock& clock = virtualTime ? static_cast<Clock&>(virtualClock) : systemClock;
    StreamLog log(out);
    Backend backend = MakeBackend(options.backend, clock);
    if (!backend.api) {
        log.addLine(backend.error);
        err << backend.error << '\n';
        return backend.badFile ? kExitFile : kExitNoAdapter;
    }
    CliSession session{*backend.api, clock, log, err, options};
    session.data = &out;
    int status = command.run(session, options.args);
    CloseCliLink(session);
    std::string warning;
    std::string error;
    if (!FinishBackend(backend, warning, error)) {
        err << error << '\n';
        if (status == kExitOk) status = kExitFile;
    }
    if (!warning.empty()) err << warning << '\n';
    return status;
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
    try {
        const std::string programDir = ProgramDirectory(argc > 0 && argv[0] ? argv[0] : "");
        const std::string language = LanguageFromArguments(argc, argv);
        UseLanguage(programDir, language);
        if (const std::string note = LanguageNote(programDir, language); !note.empty()) {
            err << note << '\n';
        }
        CliOptions options;
        std::string error;
        if (!ParseCliOptions(argc, argv, options, error)) return UsageError(err, error);
        if (options.help) {
            PrintHelp(out);
            return kExitOk;
        }
        if (options.version) {
            PrintVersion(out);
            return kExitOk;
        }
        const CliCommand* command = ChooseCommand(options, err);
        if (!command) return kExitUsage;
        return RunCommand(*command, options, out, err);
    } catch (const std::exception& e) {
        // Nothing below throws by design; this only keeps a surprise readable.
        err << e.what() << '\n';
        return kExitDevice;
    }
}

}  // namespace zaz::cli
