// File > Send to Calculator: the program made as File > Save makes it, with
// the current settings, and sent over the first link cable found. The send
// runs beside the window, which shows its progress and whose Cancel stops it;
// the result comes in a message box, in plain words.
#include <QMenu>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "main/form1.h"
#include "vcl/progress.h"
#include "vcl/translate.h"

using namespace vcl;

namespace {

// A message of the senders' table in the user's language: its row's English
// template looked up in the catalog, then filled with its values.
QString TrSaid(const sending::Message& said) {
  return Tr(sending::AsMessage(said));
}

QString SendCaption() {
  return Tr("Send to Calculator");
}

// The calculator on a cable that cannot tell: the user says.
const calcfile::Calculator* AskCalculator(HWND owner) {
  QStringList names;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    names << QString::fromLatin1(c->models.data(), qsizetype(c->models.size()));
  const int chosen =
      ChoiceBox(owner, Tr("Which calculator is on the cable?"), SendCaption(), names);
  return chosen >= 0 && chosen < int(calcfile::kCalculatorCount) ? calcfile::kCalculators[chosen]
                                                                 : nullptr;
}

// The send on a thread of its own, so that the window stays live: it
// reports progress and takes Cancel through atomics.
class SendWorker {
 public:
  explicit SendWorker(std::function<calclink::SendReport(const calclink::Observer&)> send)
      : thread_([this, send = std::move(send)] {
          // A cable whose far end goes away (the virtual one is a pair of
          // pipes) fails the send's write; the signal stays with this thread.
          sigset_t pipe;
          sigemptyset(&pipe);
          sigaddset(&pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
          const calclink::Observer observer{[this](int p) { percent_ = p; },
                                            [this] { return cancel_.load(); }};
          report_ = send(observer);
          done_ = true;
        }) {}
  SendWorker(const SendWorker&) = delete;
  SendWorker& operator=(const SendWorker&) = delete;
  ~SendWorker() { thread_.join(); }

  bool done() const { return done_; }
  int percent() const { return percent_; }
  void Cancel() { cancel_ = true; }
  // Once done().
  const calclink::SendReport& report() const { return report_; }

 private:
  std::atomic<int> percent_{0};
  std::atomic<bool> cancel_{false}, done_{false};
  calclink::SendReport report_;
  std::thread thread_;  // last: it starts once the rest is set up
};

// Keeps the window live until the worker is done, showing its progress in
// the dialog and passing the dialog's Cancel on.
void FollowWithProgress(SendWorker& worker, TProgressDialog& progress) {
  while (!worker.done()) {
    Application->ProcessMessages();
    progress.SetPosition(worker.percent());
    if (progress.Cancelled()) worker.Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void TForm1::FollowPictureForSend() {
  // Brought up to date as the File menu opens.
  QObject::connect(File1->SubMenu(), &QMenu::aboutToShow,
                   [this] { Send1->SetEnabled(ImageLoaded); });
}

void TForm1::Send1Click(TObject* /*Sender*/) {
  if (!ImageLoaded) return;
  if (!calcfile::IsValidProgramName(Edit1->Text().toStdString())) {
    MessageBox(Handle(), Tr(calcfile::kInvalidNameMessage), QString(), MB_OK);
    return;
  }
  bool permissionDenied = false;
  const std::vector<calclink::Cable> cables = FindSendCables(permissionDenied);
  if (cables.empty()) {
    MessageBox(Handle(), TrSaid(calclink::NoCableReport(permissionDenied).said), SendCaption(),
               MB_OK | MB_ICONERROR);
    return;
  }
  const calclink::Cable cable = cables.front();
  if (const std::optional<calclink::SendReport> refusal = calclink::CableRefusal(cable)) {
    MessageBox(Handle(), TrSaid(refusal->said), SendCaption(), MB_OK | MB_ICONERROR);
    return;
  }
  const calcfile::Calculator* target = cable.calculator;
  if (target == nullptr) target = AskCalculator(Handle());
  if (target == nullptr) return;

  const calcfile::ProgramTemplate* tpl = MakeProgramFor(*target);
  if (tpl == nullptr) return;
  const std::vector<std::uint8_t> bytes(tpl->bytes, tpl->bytes + tpl->size());

  calclink::SendReport report;
  {
    TProgressDialog progress(
        Handle(), SendCaption(),
        Tr(calcfile::Message{"Sending {name} to the {models} over the {cable}...",
                             {{"name", ProgramName},
                              {"models", std::string(target->models)},
                              {"cable", calclink::Describe(cable)}}}));
    calclink::SendOptions options;
    options.timeoutTenths = SendTimeoutTenths;
    SendWorker worker([&](const calclink::Observer& observer) {
      return calclink::SendProgram(cable, *target, bytes, observer, options);
    });
    FollowWithProgress(worker, progress);
    report = worker.report();
  }
  const bool sent = report.outcome == calclink::Outcome::Sent;
  MessageBox(Handle(), TrSaid(report.said), SendCaption(), sent ? MB_OK : MB_OK | MB_ICONERROR);
}
