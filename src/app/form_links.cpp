// The About page's links and the logo banner hand a fixed address to the desktop's opener, once,
// and ignore what becomes of it.

#include "app/content.h"
#include "app/form.h"

namespace tolvane {

namespace {
std::string mailto(std::string_view address) { return "mailto:" + std::string(address); }
}  // namespace

void TForm1::internetClick(Control*) {
    if (openUrl_) openUrl_(std::string(content::webAddress1));
}

void TForm1::Label22Click(Control*) {
    if (openUrl_) openUrl_(std::string(content::webAddress2));
}

void TForm1::Email1Click(Control*) {
    if (openUrl_) openUrl_(mailto(content::mailAddress1));
}

void TForm1::Email2Click(Control*) {
    if (openUrl_) openUrl_(mailto(content::mailAddress2));
}

void TForm1::Image9Click(Control*) {
    if (openUrl_) openUrl_(std::string(content::webAddress1));
}

}  // namespace tolvane
