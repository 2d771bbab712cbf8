#include "cli/run_cli.h"

#include <unistd.h>

#include <exception>
#include <iostream>

#include "backends/backend_select.h"
#include "cli/cli_device.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/cli_signals.h"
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

// Standard output and standard error of the process lead to one place.
bool MergedStreams(const std::ostream& out, const std::ostream& err) {
    return &out == &std::cout && &err == &std::cerr &&
           SameDestination(STDOUT_FILENO, STDERR_FILENO);
}

// The simulated bench runs in virtual time unless --realtime asks otherwise.
// Real adapters always use real time: the device needs its pauses.
int RunCommand(const CliCommand& command, const CliOptions& options, std::ostream& out,
               std::ostream& err, const CliTestHooks& hooks) {
    SignalScope signals;
    VirtualClock virtualClock;
    SystemClock systemClock;
    const bool virtualTime = options.backend.simulate && !options.realtime;
    Clock& clock = virtualTime ? static_cast<Clock&>(virtualClock) : systemClock;
    StreamLog log(out, &err, MergedStreams(out, err));
    Backend backend = MakeBackend(options.backend, clock);
    if (!backend.api) {
        log.addError(backend.error);
        return backend.badFile ? kExitFile : kExitNoAdapter;
    }
    std::unique_ptr<FtdiApi> wrapped = hooks.wrapApi ? hooks.wrapApi(*backend.api) : nullptr;
    CliSession session{wrapped ? *wrapped : *backend.api, clock, log, err, options};
    session.data = &out;
    int status = command.run(session, options.args);
    CloseCliLink(session);
    if (StoppedBySignal(session)) status = StopExitStatus();
    std::string warning;
    std::string error;
    if (!FinishBackend(backend, warning, error)) {
        err << error << '\n';
        if (status == kExitOk) status = kExitFile;
    }
    if (!warning.empty()) err << warning << '\n';
    // A closed pipe or a full disk on standard output is a failed write, not
    // a silent success.
    out.flush();
    if (!out) {
        err << Tr("Die Ausgabe konnte nicht geschrieben werden.") << '\n';
        if (status == kExitOk) status = kExitFile;
    }
    return status;
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err,
           const CliTestHooks& hooks) {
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
        return RunCommand(*command, options, out, err, hooks);
    } catch (const std::exception& e) {
        // Nothing below throws by design; this only keeps a surprise readable.
        err << e.what() << '\n';
        return kExitDevice;
    }
}

}  // namespace zaz::cli
