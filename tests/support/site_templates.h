// Novel sites as the templates of real sites build them, one generator per
// template: a novel of about thirty chapters with what surrounds a story on
// such a site (headers, menus, footers, ad lines, recommendation blocks,
// 上一章/下一章 links), and the rules a skilled reader writes for it.
#ifndef PAGEWICK_TESTS_SUPPORT_SITE_TEMPLATES_H_
#define PAGEWICK_TESTS_SUPPORT_SITE_TEMPLATES_H_

#include <string>
#include <vector>

#include "support/site_layouts.h"

namespace pagewick {

struct SiteTemplate {
  SiteLayout site;     // its addresses on the base its scheme asks for
  bool https = false;  // served over HTTPS, else plain HTTP
  bool redirected = false;  // asked at its http:// address, which redirects to HTTPS
};

// Every template; `httpBase` and `httpsBase` ("http://127.0.0.1:8080")
// are the servers that serve them, each template's files under a folder
// of its own so that one root serves them all.
std::vector<SiteTemplate> SiteTemplates(const std::string& httpBase, const std::string& httpsBase);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_SITE_TEMPLATES_H_
