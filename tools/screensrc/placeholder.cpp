// Screen source format (placeholder until the format lands).
