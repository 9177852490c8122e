// mivo: the configuration utility of the Velto 5837 phone.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <iostream>

#include "app/app_texts.h"
#include "app/mivo_app.h"
#include "app/qt_dialog_provider.h"
#include "link/link_endpoints.h"

namespace {

using mivo::app::texts::kAppName;

// The exit codes are 2 for a bad option or a bad endpoint, and 1 when the application cannot start
// or reports a start-up failure after its event loop ends.
constexpr int kExitUsage = 2;
constexpr int kExitStartupFailed = 1;

// Accepts only text that QString::toUInt reads as an unsigned number no greater than 65535. For
// example, "5001" gives 5001 and "70000" gives nullopt, which the caller turns into a usage error.
std::optional<std::uint16_t> ParsePort(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok);
  if (!ok || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Options are read before the window system is: --help and --version need no display.
  QStringList arguments;
  // parse() works on a plain list of strings, so no QCoreApplication has to exist yet.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "The Velto 5837 Configuration Utility: edit phone settings in configuration files and "
      "exchange them with the phone over its USB link.");
  const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
  const QCommandLineOption version("version", "Print the version (3.0) and exit.");
  const QCommandLineOption phone(
      "phone", "Phone address (default 192.168.1.1, or MIVO_PHONE_ADDRESS).", "ADDR");
  const QCommandLineOption phonePort(
      "phone-port", "Command channel TCP port (default 5001, or MIVO_PHONE_PORT).", "N");
  const QCommandLineOption tftpPort("tftp-port",
                                    "TFTP server UDP port (default 69, or MIVO_TFTP_PORT).", "N");
  const QCommandLineOption store(
      "store",
      "Where Phone History and the audit rows are kept: a PostgreSQL connection string or URI "
      "that the site's benches share (default MIVO_STORE, else this user's history.sqlite).",
      "URL");
  parser.addOptions({help, version, phone, phonePort, tftpPort, store});
  parser.addPositionalArgument("FILE", "Configuration files to open, each in its own window.",
                               "[FILE...]");
  // An unknown option or a missing option value ends the program with a message on standard error,
  // before any window is created.
  if (!parser.parse(arguments)) {
    std::cerr << "mivo: " << parser.errorText().toStdString() << "\n";
    return kExitUsage;
  }
  if (parser.isSet(help)) {
    // The help text's program-name placeholder is replaced with a fixed name. The environment
    // variables that the options override are listed after it.
    std::cout << parser.helpText().replace("<executable_name>", "mivo").toStdString()
              << "\nEnvironment:\n"
                 "  MIVO_PHONE_ADDRESS, MIVO_PHONE_PORT, MIVO_TFTP_PORT  as the options above "
                 "(options win)\n"
                 "  MIVO_ADMIN_STORE  file of the administrator password digest (default "
                 "/var/lib/mivo/admin-password)\n"
                 "  MIVO_STORE  as --store (the option wins)\n";
    return 0;
  }
  if (parser.isSet(version)) {
    std::cout << mivo::app::texts::kVersion << "\n";
    return 0;
  }

  mivo::link::EndpointOptions endpointOptions;
  if (parser.isSet(phone)) endpointOptions.phoneAddress = parser.value(phone).toStdString();
  // Both port options share one check through an option/target pair. A bad value is reported by
  // the option's first name, so the message says --phone-port or --tftp-port.
  for (const auto& [option, target] : {std::pair{&phonePort, &endpointOptions.phonePort},
                                       std::pair{&tftpPort, &endpointOptions.tftpPort}}) {
    if (!parser.isSet(*option)) continue;
    *target = ParsePort(parser.value(*option));
    if (!*target) {
      std::cerr << "mivo: --" << option->names().first().toStdString()
                << " must be a number from 0 to 65535\n";
      return kExitUsage;
    }
  }
  mivo::app::AppOptions options;
  // ResolveLinkEndpoints also receives the process environment. Any error text it returns is
  // treated as a usage error, like a bad option.
  if (auto error = mivo::link::ResolveLinkEndpoints(endpointOptions, mivo::link::ProcessEnvironment,
                                                    options.endpoints)) {
    std::cerr << "mivo: " << *error << "\n";
    return kExitUsage;
  }
  options.files = parser.positionalArguments();
  if (parser.isSet(store)) options.store = parser.value(store).toStdString();

  // The QApplication is built only after every option has been accepted, so usage errors, help and
  // version exit without touching the window system.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kAppName.data()));
  QApplication::setOrganizationName(QString::fromUtf8(mivo::app::texts::kProfileKey.data()));
  QApplication::setApplicationVersion(QString::fromUtf8(mivo::app::texts::kVersion.data()));
  options.programPath = QApplication::applicationFilePath().toStdString();

  mivo::app::QtDialogProvider dialogs;
  mivo::app::CMivoApp mivo(std::move(options), dialogs);
  // If InitInstance fails, the program exits with 1 without entering the event loop. Otherwise a
  // start-up failure recorded while the loop ran replaces the loop's own exit status.
  if (!mivo.InitInstance()) return kExitStartupFailed;
  const int status = application.exec();
  return mivo.StartupFailed() ? kExitStartupFailed : status;
}
