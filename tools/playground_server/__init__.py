"""The server behind tools/playground: the page, and the endpoint that
compiles a learner's program on A, runs it under tools/trace in a sandbox and
answers with what happened. See HACKING.md, "The playground"."""
