// What pagewick-cli finds in its notice module (notice_module.cpp): one C
// function, looked up by name once the module is loaded.
#ifndef PAGEWICK_CLI_NOTICE_MODULE_H_
#define PAGEWICK_CLI_NOTICE_MODULE_H_

// The module's file, beside pagewick-cli in a build and in the package's
// own folder below the library folder once installed.
#define PAGEWICK_NOTICE_MODULE_FILE "pagewick-cli-notice.so"

// int PagewickSendNotice(const char* body): sends the UTF-8 `body` as
// SendNotice (update_notice.h) says; 1 when the service took it, else 0.
#define PAGEWICK_NOTICE_SYMBOL PagewickSendNotice
#define PAGEWICK_NOTICE_SYMBOL_NAME "PagewickSendNotice"

#endif  // PAGEWICK_CLI_NOTICE_MODULE_H_
