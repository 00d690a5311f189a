#include "net/http_log.h"

#include <cstdio>
#include <cstring>

namespace oskel {

bool recv_error(int error, const char* file, const char* function, int line) {
    fprintf(stderr, "%s:%s:line %d:recv error:%s\n", file, function, line, strerror(error));
    errno = error;
    return false;
}

} // namespace oskel
