#!/bin/sh
# The program starts itself again, once, with the C library's heap on large pages where the kernel
# gives them only on request, and then runs as the process that was started; a choice of the user's
# own for the C library is left as it is. Needs a display.
program=$1
modes=$(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null)

# Prints the environment of the program, started with the given value of GLIBC_TUNABLES (empty:
# unset), once its window is up.
environment_of() {
    if [ -n "$1" ]; then
        GLIBC_TUNABLES=$1 "$program" &
    else
        env -u GLIBC_TUNABLES "$program" &
    fi
    pid=$!
    # The window is up once the process has its X connection and stays; a loop of new starts would
    # never get that far, and a failed start would have ended.
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended by itself" >&2
        exit 1
    fi
    tr '\0' '\n' < "/proc/$pid/environ" | grep '^GLIBC_TUNABLES=' || true
    kill "$pid"
    wait "$pid" 2>/dev/null
}

found=$(environment_of "")
case $modes in
    *"[madvise]"*) expected="GLIBC_TUNABLES=glibc.malloc.hugetlb=1" ;;
    *) expected="" ;;
esac
if [ "$found" != "$expected" ]; then
    echo "large pages ($modes): expected '$expected', found '$found'" >&2
    exit 1
fi
found=$(environment_of "glibc.malloc.check=0")
if [ "$found" != "GLIBC_TUNABLES=glibc.malloc.check=0" ]; then
    echo "the user's own setting became '$found'" >&2
    exit 1
fi
echo "large pages ($modes): '$expected'; the user's own setting kept"
