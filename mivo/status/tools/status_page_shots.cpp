// Pictures of the bench's status page for the README: a board of eight ports in every
// state a bench shows (at work in each step, done, failed, a phone not in the inventory,
// waiting), an hour into a run, served on loopback and taken in headless Chromium.
//
//   mivo_status_page_shots OUT_DIR   writes OUT_DIR/bench-status-1920x1080.png and
//                                    OUT_DIR/bench-status-1280x800.png
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <iostream>

#include "status/qt/status_service.h"
#include "status/qt/testing/devtools_browser.h"

namespace {

using mivo::status::BoardClock;
using mivo::status::PhoneResult;
using mivo::status::PortPhone;
using mivo::status::StatusBoard;

// A clock the script moves: the run began an hour and ten minutes before the pictures.
struct ScriptClock {
  // Advance moves both readings by the same amount, so the board's elapsed times and wall times
  // stay consistent.
  int64_t steady = 0;
  int64_t wall = 1'781'000'000'000;
  BoardClock Clock() {
    // The lambdas capture this, so the ScriptClock must outlive the board; in main it is declared
    // before the board.
    return BoardClock{[this] { return steady; }, [this] { return wall; }};
  }
  void Advance(int64_t ms) {
    steady += ms;
    wall += ms;
  }
};

std::string Mac(int phone) {
  char text[20];
  // The phone number fills the last two bytes: phone 300 gives "02:00:00:00:01:2C".
  std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", phone / 256, phone % 256);
  return text;
}

PhoneResult Result(int phone, const char* result, int64_t ms) {
  PhoneResult r;
  r.mac = Mac(phone);
  // Every third phone is in "Lab": phone 3 is Lab, phone 4 is Sales.
  r.group = phone % 3 == 0 ? "Lab" : "Sales";
  r.result = result;
  r.firmware = "P006.2.0";
  r.durationMs = ms;
  return r;
}

void Fill(StatusBoard& board, ScriptClock& clock) {
  board.SetBench("bench-2", 41);
  std::vector<std::string> inventory;
  // The inventory holds phones 1 to 240.
  for (int phone = 1; phone <= 240; ++phone) inventory.push_back(Mac(phone));
  board.SetInventory(inventory, {});
  const char* labels[] = {"usb0 · hub 1-1.1", "usb1 · hub 1-1.2", "usb2 · hub 1-1.3",
                          "usb3 · hub 1-1.4", "usb4 · hub 1-2.1", "usb5 · hub 1-2.2",
                          "usb6 · hub 1-2.3", "usb7 · hub 1-2.4"};
  for (int port = 1; port <= 8; ++port) board.OnPortAdded(port, labels[port - 1]);
  board.OnStep(1, {}, "connect", -1);
  // An hour's work: 118 phones done, three failed, two skipped.
  int phone = 1;
  // 123 phones at 34 s each make 4182 s, just under 70 minutes of run. The port cycles with phone
  // % 8 + 1: phone 7 goes to port 8 and phone 8 to port 1.
  for (; phone <= 123; ++phone) {
    clock.Advance(34'000);
    const int port = phone % 8 + 1;
    // Phones 7, 47 and 87 fail, and phones 30 and 90 are already done; the two conditions never
    // hold for the same phone.
    if (phone % 40 == 7) {
      PhoneResult failed = Result(phone, "failed", 9'400);
      failed.step = "export";
      failed.error = "link lost";
      board.OnResult(port, failed);
    } else if (phone % 60 == 30) {
      board.OnResult(port, Result(phone, "already done", 900));
    } else {
      // Durations run from 8000 to 9499 ms; phone 1 gives 8137.
      board.OnResult(port, Result(phone, "provisioned", 8'000 + (phone * 137) % 1'500));
    }
  }
  auto step = [&](int port, int at, const char* name, int progress, int64_t seconds) {
    board.OnStep(port, {Mac(at), at % 3 == 0 ? "Lab" : "Sales", "P006.2.0"}, name, progress);
    clock.Advance(seconds * 1000);
  };
  // The loop leaves phone at 124. Ports 1 to 5 get phones 124 to 128, and port 7 gets phone 129;
  // port 8 gets no call after the loop.
  step(1, phone++, "export", 62, 0);
  step(2, phone++, "plan", -1, 0);
  PhoneResult failed = Result(phone++, "failed", 8'700);
  failed.step = "read-back";
  failed.error = "read-back differs";
  failed.settings = {"DispWelcomeMsg", "Prof1_SSID"};
  board.OnResult(3, failed);
  board.OnResult(4, Result(phone++, "provisioned", 8'200));
  step(5, phone++, "read-back", -1, 0);
  // 0x5837 is far above 240, so this MAC is outside the inventory.
  PhoneResult stranger = Result(0x5837, "not in inventory", 600);
  stranger.group.clear();
  board.OnResult(6, stranger);
  board.OnStep(7, {Mac(phone), "Lab", "P006.1.20"}, "firmware", 35);
  ++phone;
  clock.Advance(4'000);
  // Port 1's phone 124 moves on through export, 4 s and then 3 s later.
  board.OnStep(1, {Mac(124), "Sales", "P006.2.0"}, "export", 64);
  clock.Advance(3'000);
  board.OnStep(1, {Mac(124), "Sales", "P006.2.0"}, "export", 71);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: mivo_status_page_shots OUT_DIR\n";
    return 2;
  }
  // Screenshot failures return 1, while bad usage returns 2.
  const QDir out(QString::fromLocal8Bit(argv[1]));
  ScriptClock clock;
  StatusBoard board(clock.Clock());
  Fill(board, clock);
  std::string error;
  const auto service = mivo::status::StatusService::Start(board, {}, {}, error);
  mivo::status::testing::DevToolsBrowser browser;
  // When the service fails, the browser is never started, and the message reports the service's
  // error.
  if (!service || !browser.Start(error)) {
    std::cerr << "mivo_status_page_shots: " << error << "\n";
    return 1;
  }
  browser.Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(service->port()));
  // The page must show one tile per port, eight in all, before any picture is taken.
  if (!browser.WaitFor("document.querySelectorAll('.tile').length === 8")) {
    std::cerr << "mivo_status_page_shots: the page showed no tiles\n" << browser.Diagnosis();
    return 1;
  }
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{1280, 800}}) {
    const QString name = QStringLiteral("bench-status-%1x%2.png").arg(width).arg(height);
    QFile file(out.filePath(name));
    const QByteArray png = browser.Screenshot(width, height);
    // An empty picture and a short write are both treated as failures.
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
      std::cerr << "mivo_status_page_shots: cannot write " << file.fileName().toStdString() << "\n";
      return 1;
    }
    std::cout << "screenshots: " << file.fileName().toStdString() << "\n";
  }
  return 0;
}
