#ifndef PAGEWICK_APP_MAIN_H_
#define PAGEWICK_APP_MAIN_H_
#endif
