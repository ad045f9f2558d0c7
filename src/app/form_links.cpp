// The About page's links and the logo banner hand a fixed address to the desktop's opener, once,
// and ignore what becomes of it.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "app/content.h"
#include "app/form.h"

namespace tolvane {

namespace {

using Opener = std::function<void(const std::string&)>;

std::string mailto(std::string_view address) { return "mailto:" + std::string(address); }

// A link that cannot be opened leaves no trace: no box, no change in the window. So whatever
// the opener reports, and whatever it throws, stops here instead of reaching the event guard.
void openLink(const Opener& opener, const std::string& address) {
    if (!opener) return;
    try {
        opener(address);
    } catch (const std::exception&) {
    }
}

}  // namespace

void TForm1::internetClick(Control*) { openLink(openUrl_, std::string(content::webAddress1)); }

void TForm1::Label22Click(Control*) { openLink(openUrl_, std::string(content::webAddress2)); }

void TForm1::Email1Click(Control*) { openLink(openUrl_, mailto(content::mailAddress1)); }

void TForm1::Email2Click(Control*) { openLink(openUrl_, mailto(content::mailAddress2)); }

// The banner is the first web link in another guise.
void TForm1::Image9Click(Control*) { openLink(openUrl_, std::string(content::webAddress1)); }

}  // namespace tolvane
