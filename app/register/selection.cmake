# Sources of this group are added here as they land.
