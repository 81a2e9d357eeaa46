"""A planted finding for the Python lint: an import that nothing uses."""
import os
