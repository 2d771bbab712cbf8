#include "cli/run_cli.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>

#include "backends/backend_select.h"
#include "cli/cli_device.h"
#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/cli_signals.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/help.h"
#include "cli/json_report.h"
#include "cli/provision_child.h"
#include "cli/std_streams.h"
#include "cli/suggest.h"
#include "core/text/translate.h"

namespace zaz::cli {

namespace {

int UsageError(std::ostream& err, const std::string& message) {
    err << message << '\n' << Tr("Aufruf:") << ' ' << kUsageLine << '\n';
    err << Tr("Mehr mit: zazodur-cli --help") << '\n';
    return kExitUsage;
}

// --json among the options, also after the one the parser stopped at: a
// script that asked for a document gets one for a wrong command line too.
bool JsonRequested(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") return false;
        if (arg == "--json") return true;
    }
    return false;
}

// "Unbekannter Befehl: X", with the closest command when one is near.
std::string UnknownCommand(const std::string& name) {
    std::vector<std::string> names{"help"};
    for (const CliCommand& command : CliCommands()) names.emplace_back(command.name);
    std::string message = Tr("Unbekannter Befehl: %s", name);
    if (const std::string near = ClosestName(name, names); !near.empty())
        message += '\n' + Tr("Meinten Sie %s?", near);
    return message;
}

// The first option among the command's arguments that neither the command
// nor the global options know; "" when there is none.
std::string UnknownCommandOption(const CliCommand& command, const CliOptions& options) {
    const std::vector<std::string> own = CommandOptionNames(command.argsUsage);
    const std::size_t end = std::min(options.args.size(), options.operandsFrom);
    for (std::size_t k = 0; k < end; ++k) {
        const std::string& arg = options.args[k];
        if (arg.size() < 2 || arg[0] != '-') continue;
        const std::string name = arg.substr(0, arg.find('='));
        if (std::find(own.begin(), own.end(), name) != own.end()) {
            if (name.size() == arg.size()) ++k;  // its value follows
            continue;
        }
        std::vector<std::string> known = own;
        for (std::string& global : GlobalOptionNames()) known.push_back(std::move(global));
        std::string message = Tr("Unbekannte Option: %s", arg);
        if (const std::string near = ClosestName(arg, known); !near.empty())
            message += '\n' + Tr("Meinten Sie %s?", near);
        return message;
    }
    return {};
}

// Checks the command, its options and its argument count; null after
// writing the error.
const CliCommand* ChooseCommand(const CliOptions& options, std::ostream& err) {
    if (options.command.empty()) {
        UsageError(err, Tr("Kein Befehl angegeben."));
        return nullptr;
    }
    const CliCommand* command = FindCommand(options.command);
    if (!command) {
        UsageError(err, UnknownCommand(options.command));
        return nullptr;
    }
    if (const std::string unknown = UnknownCommandOption(*command, options); !unknown.empty()) {
        UsageError(err, unknown);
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
    return &out == &std::cout && &err == &std::cerr && OutputAndErrorShareDestination();
}

// `help`, `help COMMAND`, `--help` and `COMMAND --help`; true when the
// command line asks for help, with `status` set.
bool AnswerHelp(const CliOptions& options, std::ostream& out, std::ostream& err, int& status) {
    const bool helpCommand = options.command == "help" && options.operandsFrom != 0;
    if (!helpCommand && !options.help) return false;
    std::string topic;
    if (helpCommand) {
        if (options.args.size() > 1) {
            status = UsageError(err, Tr("Falsche Zahl von Argumenten für %s.", "help"));
            return true;
        }
        if (!options.args.empty()) topic = options.args[0];
    } else {
        topic = options.command;
    }
    status = kExitOk;
    if (topic.empty() || topic == "help") {
        PrintHelp(out);
    } else if (const CliCommand* command = FindCommand(topic)) {
        PrintCommandHelp(out, *command);
    } else {
        status = UsageError(err, UnknownCommand(topic));
    }
    return true;
}

// What was written to standard output must have arrived: a full disk or a
// closed pipe turns success into exit status 3.
int CheckOutput(std::ostream& out, std::ostream& err, int status) {
    out.flush();
    if (out) return status;
    err << Tr("Fehler: die Standardausgabe lässt sich nicht schreiben.") << '\n';
    return status == kExitOk ? kExitFile : status;
}

// The simulated bench runs in virtual time unless --realtime asks otherwise.
// Real adapters always use real time: the device needs its pauses.
int RunCommand(const CliCommand& command, const CliOptions& options, std::ostream& out,
               std::ostream& err, const CliTestHooks& hooks) {
    VirtualClock virtualClock;
    SystemClock systemClock;
    const bool virtualTime = options.backend.simulate && !options.realtime;
    Clock& clock = virtualTime ? static_cast<Clock&>(virtualClock) : systemClock;
    // Under --json standard output carries the document alone; the log and
    // any progress go to standard error.
    std::ostream& logOut = options.json ? err : out;
    StreamLog log(logOut, &err, MergedStreams(out, err));
    std::optional<JsonReport> report;
    if (options.json) report.emplace(out, command.name);
    BackendOptions backendOptions = options.backend;
    if (command.files) backendOptions.runFiles = command.files(options.args);
    backendOptions.sayWhileWaiting = [&err](const std::string& line) { err << line << std::endl; };
    Backend backend = MakeBackend(backendOptions, clock);
    if (!backend.api) {
        log.addError(backend.error);
        const int status = backend.badFile ? kExitFile : kExitNoAdapter;
        if (report) report->print(status);
        return status;
    }
    std::unique_ptr<FtdiApi> wrapped = hooks.wrapApi ? hooks.wrapApi(*backend.api) : nullptr;
    CliSession session{wrapped ? *wrapped : *backend.api, clock, log, err, options};
    session.data = options.json ? &err : &out;
    session.report = report ? &*report : nullptr;
    int status = command.run(session, options.args);
    CloseCliLink(session);
    bool stopTold = false;
    // Noted during the closing restart or an exchange that is finished as
    // one unit: the work's own outcome stands.
    const auto tellStopAfterWork = [&] {
        err << Tr("%s kam nach dem Ende der Arbeit; die Arbeit wurde vollständig ausgeführt.",
                  StopSignalName())
            << '\n';
        stopTold = true;
    };
    if (StoppedBySignal(session)) {
        status = StopExitStatus();
        stopTold = true;
    } else if (StopNoted(session)) {
        tellStopAfterWork();
    }
    std::string warning;
    std::string error;
    backend.benchLockWait.stopSignal = NewStopSignalCheck();
    int stoppedBy = 0;
    if (!FinishBackend(backend, warning, error, &stoppedBy)) {
        err << error << '\n';
        if (stoppedBy != 0) {
            status = 128 + stoppedBy;
        } else if (status == kExitOk) {
            status = kExitFile;
        }
    }
    if (!warning.empty()) err << warning << '\n';
    if (report) report->print(status);
    // A stop that landed after the check above still gets its line.
    if (!stopTold && status < 128 && StopNoted(session)) tellStopAfterWork();
    return status;
}

}  // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const CliTestHooks& hooks) {
    try {
        const std::string programDir = ProgramDirectory(argc > 0 && argv[0] ? argv[0] : "");
        const std::string language = LanguageFromArguments(argc, argv);
        UseLanguage(programDir, language);
        if (const std::string note = LanguageNote(programDir, language); !note.empty()) {
            err << note << '\n';
        }
        CliOptions options;
        std::string error;
        if (!ParseCliOptions(argc, argv, options, error)) {
            UsageError(err, error);
            if (JsonRequested(argc, argv)) JsonReport(out, options.command).print(kExitUsage);
            return CheckOutput(out, err, kExitUsage);
        }
        if (int status = kExitOk; AnswerHelp(options, out, err, status)) {
            return CheckOutput(out, err, status);
        }
        if (options.version) {
            PrintVersion(out);
            return CheckOutput(out, err, kExitOk);
        }
        // provision's hidden child mode: started by the program itself, not
        // in the help, with nothing but its name on the command line.
        if (options.command == kProvisionChildCommand && options.args.empty()) {
            return CheckOutput(out, err, RunProvisionChild(std::cin, out, programDir, hooks));
        }
        const CliCommand* command = ChooseCommand(options, err);
        if (!command) {
            if (options.json) JsonReport(out, options.command).print(kExitUsage);
            return CheckOutput(out, err, kExitUsage);
        }
        // Until the output is checked: a signal after the work must not end
        // the program before its status is given.
        SignalScope signals;
        return CheckOutput(out, err, RunCommand(*command, options, out, err, hooks));
    } catch (const std::exception& e) {
        // Nothing below throws by design; this only keeps a surprise readable.
        err << e.what() << '\n';
        return kExitDevice;
    }
}

}  // namespace zaz::cli
