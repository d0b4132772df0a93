// Runs one test in a child process, so that a plugin that crashes, hangs or trips a sanitizer
// fails that test and never takes the validator down.
#pragma once
#include "validator/ValidatorTest.h"

namespace travenor::validator {

Outcome RunIsolated(const ValidatorTest& test, const RunContext& context, int timeoutSeconds);

}  // namespace travenor::validator
