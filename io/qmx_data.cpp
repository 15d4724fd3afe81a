// The table of open model files (filled in by the access layer).
