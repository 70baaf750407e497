// Responses of a hostile site, as exact bytes for the scripted server: a
// body that inflates far beyond its size, a body that never ends, a header
// block that never ends, and a page that trickles.
#ifndef PAGEWICK_TESTS_SUPPORT_HOSTILE_PAGES_H_
#define PAGEWICK_TESTS_SUPPORT_HOSTILE_PAGES_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "support/scripted_server.h"

namespace pagewick {

// A 200 response, "Content-Encoding: gzip" with "Content-Length", whose
// body is one gzip member (RFC 1952) that inflates to `inflated` zero bytes
// (1 GB in about 1 MB).
std::string GzipBombResponse(size_t inflated);

// A 200 response with a chunked body whose 16 KB chunks never end.
Script EndlessBody();

// A 200 status line followed by 1 KB header lines that never end.
Script EndlessHeaders();

// A 200 response that announces `length` bytes and sends one every `every`.
Script Trickle(size_t length, std::chrono::milliseconds every);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_HOSTILE_PAGES_H_
