// The page's argument types against the back-end's command table (backend-args.ts, written
// from the table and checked against it by the back-end's PageFacts test). tsc, in the page's
// build, fails here naming every command whose arguments differ.
import type { BackendArgs } from './backend-args';
import type { ArgsOf, CommandName } from './bridge';

type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
type Mismatched = { [C in CommandName]: Same<ArgsOf<C>, BackendArgs[C]> extends true ? never : C }[CommandName];
type Unknown = Exclude<keyof BackendArgs, CommandName>;

export const pageArgsMatchTheTable: [Mismatched | Unknown] extends [never] ? true : Mismatched | Unknown = true;
