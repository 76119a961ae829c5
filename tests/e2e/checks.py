"""How an end-to-end case fails and waits."""

import time


class Failure(Exception):
    """A case that failed: the message says what was seen instead."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(predicate, timeout, interval=0.02):
    """The predicate's first true value, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_for(probe, timeout, what, interval=0.05):
    """The probe's first value that is neither None nor False (0 and "" count
    as found); a failure naming `what` after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result is not None and result is not False:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def wait_until(probe, what, cannot, timeout=60, interval=0.002):
    """The probe's first true value. Fails at once, saying why, as soon as
    cannot() gives a reason that what is waited for can no longer come (the
    program has ended, say): a case never waits out its time for something
    that cannot happen. timeout is only the last resort."""
    def found():
        value = probe()
        if value:
            return value
        reason = cannot()
        if reason:
            raise Failure(f"waiting for {what}, which cannot come now: {reason}")
        return None
    value = poll(found, timeout, interval)
    if not value:
        raise Failure(f"timed out after {timeout} s waiting for {what}")
    return value
