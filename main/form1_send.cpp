// File > Send to Calculator: the program made as File > Save makes it, with
// the current settings, and sent over the first link cable found. The send
// runs beside the window, which shows its progress and whose Cancel stops it;
// the result comes in a message box, in plain words.
#include <QMenu>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "main/form1.h"
#include "vcl/progress.h"
#include "vcl/translate.h"

using namespace vcl;

namespace {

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
    MessageBox(Handle(), TrFilled(calclink::NoCableReport(permissionDenied).message), SendCaption(),
               MB_OK | MB_ICONERROR);
    return;
  }
  const calclink::Cable cable = cables.front();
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
    std::atomic<int> percent{0};
    std::atomic<bool> cancel{false}, done{false};
    const calclink::Observer observer{[&percent](int p) { percent = p; },
                                      [&cancel] { return cancel.load(); }};
    calclink::SendOptions options;
    options.timeoutTenths = SendTimeoutTenths;
    std::thread worker([&] {
      // A cable whose far end goes away (the virtual one is a pair of
      // pipes) fails the send's write; the signal stays with this thread.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      report = calclink::SendProgram(cable, *target, bytes, observer, options);
      done = true;
    });
    while (!done) {
      Application->ProcessMessages();
      progress.SetPosition(percent);
      if (progress.Cancelled()) cancel = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
  }
  const bool sent = report.outcome == calclink::Outcome::Sent;
  MessageBox(Handle(), TrFilled(report.message), SendCaption(),
             sent ? MB_OK : MB_OK | MB_ICONERROR);
}
