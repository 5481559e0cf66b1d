#include "help/help.h"

#include "help/baj.h"
#include "mainwin/tarvel.h"
#include "platform/app.h"
#include "platform/helpviewer.h"

namespace help {

using platform::App;
using platform::WinHelp;

Handlers::Handlers(mainwin::tarvel& main) : main_(main) {
  platform::Form& form = main_.Form();
  form.Menu("mokuji").Click = [this] { mokuji_Click(); };
  form.Menu("kiwado").Click = [this] { kiwado_Click(); };
  form.Menu("bajon").Click = [this] { bajon_Click(); };
  main_.Command2.Click = [this] { Command2_Click(); };
}

Handlers::~Handlers() = default;

// 目次(&C)
void Handlers::mokuji_Click() {
  App::SetHelpFile(main_.State().AppFolder + "tarvel.hlp");
  WinHelp(main_.Form(), App::HelpFile(), platform::HELP_CONTENTS, 0);
}

// ｷｰﾜｰﾄﾞ検索(&S): the help file is whatever Contents last set, empty before.
void Handlers::kiwado_Click() { WinHelp(main_.Form(), App::HelpFile(), platform::HELP_HELPONHELP, 0); }

// End
void Handlers::Command2_Click() {
  WinHelp(main_.Form(), App::HelpFile(), platform::HELP_QUIT, 0);
  App::End();
}

// ﾊﾞｰｼﾞｮﾝ情報(&A): shown without a modal flag or an owner; returns at once.
// The box unloads when it closes, so each showing loads a new one.
void Handlers::bajon_Click() {
  if (!baj_ || !baj_->Form().Loaded()) baj_ = std::make_unique<baj>(main_);
  baj_->Show();
}

}  // namespace help
