/*
 * Translates system error numbers into the platform's status codes, and status codes into short
 * English texts. The two tables chain: a failed call's errno goes through status_from_errno, and
 * the resulting status can be shown through strerror_status, so ENOTEMPTY ends as "Directory not
 * empty". Both are plain switches without shared state, and an unlisted input falls to a general
 * answer.
 */
#include "Errors.h"

#include <cerrno>

// Expects the errno taken straight after the failing call, since a later call may overwrite it; 0
// gives B_OK. Several errors share a status, so the original number can't be recovered from the
// result.
int32_t status_from_errno(int err) {
    switch (err) {
    case 0:
        return B_OK;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EROFS:
        return B_NOT_ALLOWED;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case ENOMEM:
        return B_NO_MEMORY;
    case EINVAL:
        return B_BAD_VALUE;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENOSPC:
    case EDQUOT:
        return B_DEVICE_FULL;
    case EFBIG:
    case EOVERFLOW:
        return B_FILE_TOO_LARGE;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    case EIO:
        return B_IO_ERROR;
    // EMFILE is the process's own limit, ENFILE the whole system's.
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case ELOOP:
        return B_LINK_LIMIT;
    case EXDEV:
        return B_CROSS_DEVICE_LINK;
    case EPIPE:
        return B_BUSTED_PIPE;
    case EBUSY:
        return B_BUSY;
    case EINTR:
        return B_INTERRUPTED;
    // On Linux EWOULDBLOCK has the same value, so a case of its own would be a duplicate label and
    // not compile.
    case EAGAIN:
        return B_WOULD_BLOCK;
    case ETIMEDOUT:
        return B_TIMED_OUT;
    case ENOTSUP:
        return B_UNSUPPORTED;
    // An unlisted errno still comes out as an error, never as B_OK.
    default:
        return B_ERROR;
    }
}

// The texts are string literals: the caller must not free them, and they stay valid for the
// program's life. The result is never null.
const char* strerror_status(int32_t status) {
    switch (status) {
    case B_OK:
        return "No error";
    case B_ERROR:
        return "General error";
    case B_NO_MEMORY:
        return "Out of memory";
    case B_IO_ERROR:
        return "Input/output error";
    case B_PERMISSION_DENIED:
        return "Permission denied";
    case B_BAD_INDEX:
        return "Index out of range";
    case B_BAD_TYPE:
        return "Bad argument type";
    case B_BAD_VALUE:
        return "Invalid argument";
    case B_MISMATCHED_VALUES:
        return "Mismatched values";
    case B_NAME_NOT_FOUND:
        return "Name not found";
    case B_NAME_IN_USE:
        return "Name in use";
    case B_TIMED_OUT:
        return "Operation timed out";
    case B_INTERRUPTED:
        return "Interrupted system call";
    case B_WOULD_BLOCK:
        return "Operation would block";
    case B_CANCELED:
        return "Operation canceled";
    case B_NO_INIT:
        return "Initialization failed";
    case B_BUSY:
        return "Device/file/resource busy";
    case B_NOT_ALLOWED:
        return "Operation not allowed";
    case B_BAD_DATA:
        return "Bad data";
    case B_DONT_DO_THAT:
        return "Don't do that";
    case B_UNSUPPORTED:
        return "Not supported";
    case B_BAD_THREAD_ID:
        return "Unknown thread";
    case B_BAD_PORT_ID:
        return "Target no longer exists";
    case B_BAD_HANDLER:
        return "Handler is not attached to a looper";
    case B_MESSAGE_TO_SELF:
        return "Message sent to self";
    case B_FILE_ERROR:
        return "File error";
    case B_FILE_NOT_FOUND:
        return "File not found";
    case B_FILE_EXISTS:
        return "File exists";
    case B_ENTRY_NOT_FOUND:
        return "No such file or directory";
    case B_NAME_TOO_LONG:
        return "File name too long";
    case B_NOT_A_DIRECTORY:
        return "Not a directory";
    case B_DIRECTORY_NOT_EMPTY:
        return "Directory not empty";
    case B_DEVICE_FULL:
        return "No space left on device";
    case B_READ_ONLY_DEVICE:
        return "Read-only file system";
    case B_IS_A_DIRECTORY:
        return "Is a directory";
    case B_NO_MORE_FDS:
        return "Too many open files";
    case B_CROSS_DEVICE_LINK:
        return "Cross-device link";
    case B_LINK_LIMIT:
        return "Too many symbolic links";
    case B_BUSTED_PIPE:
        return "Broken pipe";
    // No errno maps here; by BFile's header, opening a FIFO, device or socket gives it.
    case B_UNSUPPORTED_FILE:
        return "Not a regular file";
    case B_FILE_TOO_LARGE:
        return "File too large";
    // A status code added without a case above lands on this text.
    default:
        return "Unknown error";
    }
}
