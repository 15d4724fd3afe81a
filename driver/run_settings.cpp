// Reading the run settings.
