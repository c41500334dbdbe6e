# A test that fails, saying MESSAGE: stands in for tests that could not be built.
message(FATAL_ERROR "${MESSAGE}")
