// A yaml package that reads nothing: what a new major version whose API moved gives the checks.
// Put before the real packages on NODE_PATH, every check that reads YAML must fail, naming it.
const nothing = { get: () => undefined, getIn: () => undefined, items: [] };
module.exports = { parse: () => ({}), parseDocument: () => nothing };
