// The scenarios of the sample game. To add one: write its body in a file of
// its own under apps/sample_game/scenarios/, declare it here and add a row.
#include "apps/sample_game/scenario/ScenarioRun.h"

namespace sample {

// Maps scenario names to coroutine bodies for the runner in ScenarioRun.cpp, which reads the table
// through Scenarios(), matches the name given at launch, logs the summary and awaits the body. The
// bodies are declared outside the unnamed namespace because they are defined in other source
// files; inside it they would get internal linkage and the build would fail. The ScenarioRun
// passed by reference lives in the runner's coroutine frame until the body ends, so a body can use
// it across its awaits. Some scenarios need a second run or flags for the player or the backend,
// which their summaries give.
platform::Task<void> SdkConfigScenario(ScenarioRun& run);
platform::Task<void> PerfDeviceScenario(ScenarioRun& run);
// The alert waits for a button press, so the run needs the UI walk named in the summary or
// somebody at the window.
platform::Task<void> UiToastsScenario(ScenarioRun& run);
// What it shows depends on what the data folder holds: the dialog belongs to a folder without
// consent, the update texts to one whose stored consent is older than the backend's agreement
// version.
platform::Task<void> PrivacyScenario(ScenarioRun& run);
platform::Task<void> OperationsScenario(ScenarioRun& run);
platform::Task<void> HelpScenario(ScenarioRun& run);
platform::Task<void> PerfStartScenario(ScenarioRun& run);
// Depends on how the backend was started: the switches come from run.sh's --perf-switches -1, not
// from the scenario name.
platform::Task<void> PerfShutdownScenario(ScenarioRun& run);
platform::Task<void> PerfFramesScenario(ScenarioRun& run);
platform::Task<void> PerfAreasScenario(ScenarioRun& run);
platform::Task<void> PerfLogsNetworkScenario(ScenarioRun& run);
platform::Task<void> PerfSelfScenario(ScenarioRun& run);
platform::Task<void> PerfLiveScenario(ScenarioRun& run);
// Takes two runs on one data folder. SIGKILL cannot be caught, so the first run unwinds nothing
// and never gets back to the runner: it logs no passed or FAILED line, and the verdict is the
// second run's.
platform::Task<void> PerfCrashScenario(ScenarioRun& run);
// Ends its own process as well, so the exit code is that of a killed process and not one the
// runner returns. The sync files it leaves are the input of perf-kill-recover.
platform::Task<void> PerfKillScenario(ScenarioRun& run);
// Has nothing to rebuild unless perf-kill ran before it on the same data folder.
platform::Task<void> PerfKillRecoverScenario(ScenarioRun& run);
platform::Task<void> PerfReportFileScenario(ScenarioRun& run);
platform::Task<void> PerfSaveUploadScenario(ScenarioRun& run);
// The 30 s back-off is part of the path, so a wait for the second upload needs a limit well above
// 30000 ms.
platform::Task<void> PerfUploadRetryScenario(ScenarioRun& run);
// The run is told the target but not the environment: the launch argument environment=invitation
// selects that in StartSdk. ScenarioRun::BackendUrl still gives the DevelopLocal address here.
platform::Task<void> PaySandboxScenario(ScenarioRun& run);
platform::Task<void> PaySimulateOffScenario(ScenarioRun& run);
// The counterpart of pay-hang: this payment ends with a failure, which frees the guard, so the
// next Execute is accepted.
platform::Task<void> PayOfflineScenario(ScenarioRun& run);
// The base of pay-cancel, pay-6001 and pay-hang, which go the same way until the payment SDK
// answers. A change to this flow has to be weighed against those three.
platform::Task<void> PayScenario(ScenarioRun& run);
// The cancel comes from the player flag --pay-outcome, so the scenario name and the flag have to
// be given together; the same holds for the next two.
platform::Task<void> PayCancelScenario(ScenarioRun& run);
platform::Task<void> Pay6001Scenario(ScenarioRun& run);
// No answer arrives, so the payment does not end and the guard is not released. What can be
// observed is the warning of a second Execute, not a result.
platform::Task<void> PayHangScenario(ScenarioRun& run);
// Spans two runs: the first leaves the purchase open, the next one reports it from InitSdk.
// Completed alone does not mean paid; here it comes with Waiting, in pay with Success and in
// pay-simulate with Failure.
platform::Task<void> PayMissedScenario(ScenarioRun& run);
// The choice is remembered for the next run, so a repeat on the same data does not start from the
// state of the first.
platform::Task<void> PaySelectScenario(ScenarioRun& run);
platform::Task<void> PayLimitScenario(ScenarioRun& run);
// The 30 s are game time, while ScenarioRun::WaitFor counts its limit in real milliseconds. A
// changed time scale moves the first and not the second.
platform::Task<void> PaySimulateScenario(ScenarioRun& run);
platform::Task<void> AnalyticsScenario(ScenarioRun& run);
// Two refused collects mean the batch can arrive with the third attempt at the earliest.
platform::Task<void> AnalyticsRetryScenario(ScenarioRun& run);
// Three fetches make two requests: the first is sent, the second is answered from the cache, the
// forced third is sent again.
platform::Task<void> ABTestScenario(ScenarioRun& run);
// The walk makes five clicks (the button twice, empty space, the field, the cube) and three reach
// the ingest.
platform::Task<void> HeatMapScenario(ScenarioRun& run);
// Needs target=overseas among the launch arguments, because LaunchTarget falls back to mainland.
// It signs out at the end and so leaves no session for stored-token.
platform::Task<void> AutoGuestScenario(ScenarioRun& run);
// The first half of a pair: it differs from auto-guest in leaving the token stored, which
// stored-token then reads.
platform::Task<void> KeepSessionScenario(ScenarioRun& run);
// Run it after keep-session on the same data folder; in a fresh folder there is no token to
// verify.
platform::Task<void> StoredTokenScenario(ScenarioRun& run);
platform::Task<void> ExpireTokenScenario(ScenarioRun& run);
platform::Task<void> ApiPasswordScenario(ScenarioRun& run);
platform::Task<void> LoginWindowScenario(ScenarioRun& run);
// A cancel is an answer too: the callable is expected to fire once, neither staying silent nor
// firing twice.
platform::Task<void> LoginWindowClosedScenario(ScenarioRun& run);
platform::Task<void> AccountOpsScenario(ScenarioRun& run);
// The order matters: the cooling-off interrupt appears only at a login that follows the deletion,
// and revoking is what lets that login continue.
platform::Task<void> DeleteScenario(ScenarioRun& run);
platform::Task<void> UserCentreScenario(ScenarioRun& run);
platform::Task<void> BindForcedPhoneScenario(ScenarioRun& run);
// Differs from compliance-adult in the id that the walk types, so each of the two needs its own
// script.
platform::Task<void> ComplianceMinorScenario(ScenarioRun& run);
platform::Task<void> ComplianceAdultScenario(ScenarioRun& run);
platform::Task<void> UiFormsScenario(ScenarioRun& run);

namespace {

// The array takes its length from its rows, so a new row needs no count changed. The lookup is
// exact and case-sensitive and stops at the first match: of two rows with one name, the later
// would not run. A row named "list" could not be reached either, since RunScenario handles that
// word before it searches. Row order is the order of the "list" output and of the names in the
// unknown-scenario error; the order of the declarations above has no effect.
const ScenarioEntry kScenarios[] = {
    {"sdk-config",
     "server configuration fetched; a failed refresh keeps the stored one, the next one "
     "announces it again",
     &SdkConfigScenario},
    {"perf-device",
     "the analyzer's device information: every reading on, the manager's answers after two "
     "sampling cycles (--platform linux: the Linux layer's)",
     &PerfDeviceScenario},
    {"ui-toasts",
     "the public toast warns and fades out, then an alert waits for its button (pressed by "
     "the UI walk: -- --ui-script scripts/ui/demo-toasts.json)",
     &UiToastsScenario},
    {"privacy",
     "no consent yet: the consent dialog (the UI walk -- --ui-script scripts/ui/privacy-agree.json "
     "clicks the terms link and agrees), consent stored, the version fetched; with "
     "--agreement-version 4 the consent is withdrawn and the update texts shown",
     &PrivacyScenario},
    {"operations",
     "the announcement list and the stop-service notice fetched and logged; the first "
     "announcement marked read reads as read",
     &OperationsScenario},
    {"help",
     "a guest signs in, the game opens the help page; the wrapper's line shows the site and "
     "the masked members; the contact-us notification opens it too",
     &HelpScenario},
    {"perf-start",
     "the game starts the analyzer: remote switches, features in table order, ten 0.5 s "
     "samples, key events, dispose (-- --perf-console: the text debug console)",
     &PerfStartScenario},
    {"perf-shutdown",
     "the backend's switches order the analyzer off (run.sh --perf-switches -1): it shuts "
     "down without starting",
     &PerfShutdownScenario},
    {"perf-frames",
     "the analyzer's samples: the game's timed update and fake physics, managed heap and Lua "
     "figures, the console's figures and a line per drained record, then the period's statistics",
     &PerfFramesScenario},
    {"perf-areas",
     "the game's own measurements: two recorders, two labels and a walk through several cells "
     "with the console view open; the records' recorder values, the cells, the track and the "
     "average speed",
     &PerfAreasScenario},
    {"perf-logs-network",
     "the game's lines, warnings, errors and one exception on two threads, traffic from two "
     "worker threads, pings and packet-loss probes losing every tenth, with the console view "
     "open; the log counts, byte totals, ping figures and loss rates",
     &PerfLogsNetworkScenario},
    {"perf-self",
     "the console switches the self-overhead monitor on (1_3): its table at each sample close",
     &PerfSelfScenario},
    {"perf-live",
     "the console starts a live session (1_23) with the backend's live server: connect_success, "
     "each sample streamed, up_report, the report's upload outcome, close",
     &PerfLiveScenario},
    {"perf-crash",
     "run 1 throws once and ends itself with SIGKILL a second later; run 2 on the same data "
     "folder records the crash key event with the stored text and flags the first report",
     &PerfCrashScenario},
    {"perf-kill",
     "run 1 mirrors every sample into the sync files and ends itself with SIGKILL once 30 are "
     "mirrored; run.sh then runs perf-kill-recover on the same data folder",
     &PerfKillScenario},
    {"perf-kill-recover",
     "run 2 of perf-kill: the analyzer's start rebuilds the killed run's AppKill report from the "
     "sync files, queues it and uploads it to the backend (1_25 true)",
     &PerfKillRecoverScenario},
    {"perf-report-file",
     "20 samples with a report tag, then the period written as a report file "
     "(<data>/perf-period.json) and read back; run.sh prints it through perf_report_dump",
     &PerfReportFileScenario},
    {"perf-save-upload",
     "20 samples, the game saves through the facade: the report file is queued and uploaded "
     "to the backend (1_25 true), then gone from the data folder and the queue",
     &PerfSaveUploadScenario},
    {"perf-upload-retry",
     "as perf-save-upload, the backend answers the first upload 500 (run.sh: "
     "--fail-perf-upload 1): 1_25 false, the 30 s back-off, then the upload gets through",
     &PerfUploadRetryScenario},
    {"pay-sandbox",
     "Invitation environment: a custom product paid on the sandbox pair at the backend "
     "(Create, Paying, Completed with 99999, Success); a second Execute only warns",
     &PaySandboxScenario},
    {"pay-simulate",
     "overseas, simulation on at the backend: a guest signs in, the payment configuration is "
     "refreshed after its drawn delay, the game pays after 30 s of game time: the simulated "
     "path ends Completed, Failure (pay_status 5)",
     &PaySimulateScenario},
    {"pay-simulate-off",
     "no payment option (Apple only) and simulation off: the payment ends Failed -2004, the next "
     "is accepted",
     &PaySimulateOffScenario},
    {"pay-offline", "no network: Failed -2100, then the warning; the next Execute is accepted",
     &PayOfflineScenario},
    {"pay",
     "a guest (--target overseas) fetches the catalogue and pays gem_60 on the Linux payment "
     "SDK: one option, no page; created, paid, verified, finished: Completed, Success",
     &PayScenario},
    {"pay-cancel", "as pay, the payment SDK cancels (-- --pay-outcome cancel): Failed -2003",
     &PayCancelScenario},
    {"pay-6001",
     "as pay, the payment SDK fails 6001 with Google (-- --pay-outcome fail:6001): Failed 6001",
     &Pay6001Scenario},
    {"pay-hang",
     "as pay, the payment SDK never answers (-- --pay-outcome hang): the guard stays held, a "
     "second Execute only warns",
     &PayHangScenario},
    {"pay-missed",
     "the backend fails the verification (Completed, Waiting, the purchase stays open); the next "
     "run's InitSdk reports it, the backend confirms it, the game's handler gets it once",
     &PayMissedScenario},
    {"pay-select",
     "mainland: two options, the selection page (the UI walk -- --ui-script "
     "scripts/ui/pay-select.json picks Alipay and confirms); the next run remembers Alipay",
     &PaySelectScenario},
    {"pay-limit",
     "mainland, the backend's spending limit: the compliance alert (the UI walk -- --ui-script "
     "scripts/ui/pay-limit.json presses 我知道了): Failed -2005",
     &PayLimitScenario},
    {"analytics",
     "analytics initialised with the run's key pair; three events and two mutations stored and "
     "sent to the backend's ingest",
     &AnalyticsScenario},
    {"analytics-retry",
     "the backend refuses the next two collects; the library keeps the batch and sends it again",
     &AnalyticsRetryScenario},
    {"abtest",
     "A/B experiments fetched with the signed request; a second fetch answers from the cache, "
     "a forced one sends again",
     &ABTestScenario},
    {"heatmap",
     "the click heat map: the walk (-- --ui-script scripts/ui/heatmap-demo.json) clicks a button "
     "twice fast (one ignored), empty space, a field and a cube; the ingest gets three clicks",
     &HeatMapScenario},
    {"auto-guest",
     "overseas, automatic guest item on: ZeltoAccount::Login signs in as a guest without a "
     "window; the game logs its user and signs out",
     &AutoGuestScenario},
    {"keep-session", "as auto-guest, staying signed in: the token stays stored for the next start",
     &KeepSessionScenario},
    {"stored-token",
     "after keep-session in the same data folder: the stored token is verified "
     "(quick_login true), no window",
     &StoredTokenScenario},
    {"expire-token",
     "the backend issues the first access token expired: one refresh, the limit check sent again",
     &ExpireTokenScenario},
    {"api-password",
     "the game's own screen: an API password login of the backend's demo account; a wrong "
     "password fails",
     &ApiPasswordScenario},
    {"login-window",
     "no stored session, no automatic guest: ZeltoAccount::Login opens the login window (the "
     "overseas or the mainland page); the UI walk logs in there (password, code or guest); the "
     "callable succeeds once and the analytics events hold no secret",
     &LoginWindowScenario},
    {"login-window-closed",
     "as login-window, the UI walk closes the window: the callable answers the cancel once",
     &LoginWindowClosedScenario},
    {"account-ops",
     "mainland: an API login by SMS code; the first heartbeat 0.5 s after it, the binding "
     "status, the profile refreshed; logout, and no heartbeat after it",
     &AccountOpsScenario},
    {"delete",
     "mainland: the deletion with its code (the deadline while signed in, then the logout); a "
     "login again meets the cooling-off interrupt, the game revokes and continues",
     &DeleteScenario},
    {"user-centre",
     "mainland: after the sign-in by code the user centre opens; the Linux side plays a short "
     "page (address, token for that page only, configuration, a profile refresh, sign-out)",
     &UserCentreScenario},
    {"bind-forced-phone",
     "mainland: after a password sign-in the forced phone binding opens the binding window; "
     "the UI walk (-- --frames out/frames --ui-script scripts/ui/bind-forced-phone.json) types "
     "the number and the code, the backend binds it and the window closes",
     &BindForcedPhoneScenario},
    {"compliance-minor",
     "the real-name view after the mainland sign-in by code (the UI walk -- --ui-script "
     "scripts/ui/realname-minor.json): a short id toasts, a minor's id starts the countdown; "
     "the 60 s warning and the time-up dialog are pressed",
     &ComplianceMinorScenario},
    {"compliance-adult",
     "the real-name view after the mainland sign-in by code (-- --ui-script "
     "scripts/ui/realname-adult.json): an adult's id, one result, no poll or countdown",
     &ComplianceAdultScenario},
    {"ui-forms",
     "the account forms nothing opens yet, for the UI walk's shots (-- --frames out/frames "
     "--ui-script scripts/ui/forms.json): the additional-info form preset, reused by a second "
     "Open, its Submit and Not now answered, then closed",
     &UiFormsScenario},
};

}  // namespace

// The span refers to the static table and copies nothing, so it and the entry pointers taken from
// it stay valid while the module is loaded.
std::span<const ScenarioEntry> Scenarios() {
    return kScenarios;
}

}  // namespace sample
