// Which site a novel belongs to: the novels of one site share its rules and
// its pace, and its rules live in a file named after it.
#ifndef PAGEWICK_LIBRARY_SITE_KEY_H_
#define PAGEWICK_LIBRARY_SITE_KEY_H_

#include <string>
#include <string_view>

namespace pagewick {

// The site of a list address (lossless GBK, as the rules hold it): its host
// in lower case, followed by ":" and the port when the address names one
// other than its scheme's (80 for http, 443 for https; leading zeros
// dropped). A user name and password before "@" are left out; an IPv6 host
// keeps its brackets. Throws Failure("the list address <address> names no
// site") when the address has no "scheme://host", and Failure("the list
// address <address> has no valid port") for a port that is no number from 1
// to 65535.
std::string SiteOf(std::string_view listAddress);

// `address` with its host and port (and any user name and password) put
// in place by `site` (a SiteOf text), its scheme, path and query kept:
// WithSite("https://a.com/b/1.html", "c.net:8443") is
// "https://c.net:8443/b/1.html". Throws as SiteOf does for an address
// that names no site.
std::string WithSite(std::string_view address, std::string_view site);

// A site as a user names it (`check --site`): a list address gives its
// SiteOf; anything else is taken as host[:port] in lower case. Throws as
// SiteOf does for an address.
std::string SiteNamed(std::string_view text);

// The file name of a site's rules: the site with every byte but a-z, 0-9,
// "-", "_", ":", "[", "]" and a "." that does not begin the name written as
// "%" and two upper-case hex digits, then ".ini" ("%.ini" for an empty
// site, which no site is). Never holds "/", never begins with ".", so it
// names a file inside its folder whatever the site.
std::string SiteFileName(std::string_view site);

// The site a file name of SiteFileName stands for; "" when `fileName` is no
// such name (no ".ini" ending, a broken "%" escape, nothing before ".ini").
std::string SiteOfFileName(std::string_view fileName);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_SITE_KEY_H_
